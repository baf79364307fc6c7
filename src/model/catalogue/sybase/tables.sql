-- The objects of one kind in a database, with their owners: system tables
-- (type 'S'), tables ('U'), views ('V') or stored procedures ('P').
-- Without the system objects, those with a negative status are left out.
-- @param id:db      the database
-- @param text:type  the object letter
-- @statement all
select sysobjects.id,sysusers.name as username,sysobjects.name from {{id:db}}.dbo.sysobjects sysobjects,{{id:db}}.dbo.sysusers sysusers where sysobjects.uid = sysusers.uid and type = {{text:type}} order by 2,3
-- @statement no_system
select sysobjects.id,sysusers.name as username,sysobjects.name from {{id:db}}.dbo.sysobjects sysobjects,{{id:db}}.dbo.sysusers sysusers where sysobjects.uid = sysusers.uid and type = {{text:type}} and sysobjects.status >= 0 order by 2,3
