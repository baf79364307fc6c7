-- The users of the database the request runs in: the catalogue client's
-- database is set to the user list's own database before this is sent. The
-- procedure is called by its bare name, so that it reports on that
-- database (called as master.dbo.sp_helpuser it would report on master).
exec sp_helpuser
