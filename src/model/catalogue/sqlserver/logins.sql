-- The logins of the server (the first result of sp_helplogins: one row per
-- login with its SID, default database and language, and its AUser and
-- ARemote flags as "yes"/"no").
exec master.dbo.sp_helplogins
