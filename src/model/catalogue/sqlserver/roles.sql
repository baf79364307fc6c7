-- Server roles with their members and permissions, and the roles of a
-- database with their members. The database-level statements run in the
-- database the request names (set before each of them); their procedures
-- are called by their bare names so that they report on that database.
-- @param text:role  the role's name
-- @statement server_roles
EXEC master.dbo.sp_helpsrvrole
-- @statement server_role_members
EXEC master.dbo.sp_helpsrvrolemember {{text:role}}
-- @statement server_role_permissions
EXEC master.dbo.sp_srvrolepermission {{text:role}}
-- @statement database_roles
exec sp_helprole
-- @statement database_role_members
EXEC sp_helprolemember {{text:role}}
-- Without a role: every membership of the database (the members of
-- "public", which holds everybody).
-- @statement all_role_members
EXEC sp_helprolemember
