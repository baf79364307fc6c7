-- The tables of the database the request runs in (the request names the
-- database being read).
show tables
