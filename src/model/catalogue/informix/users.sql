-- The users of the database the request runs in (set before it is sent).
select username,usertype,priority from sysusers
