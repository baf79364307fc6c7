-- The databases of the server, with their creation dates: all of them, all
-- but the system databases (the default one always), or the default one
-- alone when other databases are not to be shown.
-- @param text:default  the default database
-- @statement all
SELECT name,crdate FROM master.dbo.sysdatabases ORDER BY name
-- @statement no_system
SELECT name,crdate FROM master.dbo.sysdatabases WHERE (name NOT IN('master','model','sybsystemprocs','tempdb') OR name = {{text:default}}) ORDER BY name
-- @statement only_default
SELECT name,crdate FROM master.dbo.sysdatabases WHERE name = {{text:default}} ORDER BY name
