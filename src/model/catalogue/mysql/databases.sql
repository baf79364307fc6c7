-- The databases the login can see. Sent in whatever database the
-- connection is in: a login without rights on the mysql database still
-- gets its list.
show databases
