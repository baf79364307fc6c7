-- The databases of the server, with their creation dates. Which ones are
-- listed follows the connection's options: the system databases only with
-- the system objects, the other databases only when they are to be shown;
-- the default database (the one the connection string names) always.
-- @param text:default  the default database
-- @statement all
SELECT name,crdate FROM master.dbo.sysdatabases ORDER BY name
-- @statement only_default
SELECT name,crdate FROM master.dbo.sysdatabases WHERE name = {{text:default}} ORDER BY name
-- @statement no_system
SELECT name,crdate FROM master.dbo.sysdatabases WHERE (name NOT IN('master','tempdb','model','msdb','pubs') OR name = {{text:default}}) ORDER BY name
-- @statement no_system_only_default
SELECT name,crdate FROM master.dbo.sysdatabases WHERE (name NOT IN('master','tempdb','model','msdb','pubs') OR name = {{text:default}}) AND name = {{text:default}} ORDER BY name
