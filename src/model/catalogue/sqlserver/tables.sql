-- The objects of one kind in a database, with their owners: system tables
-- (xtype 'S'), tables ('U'), views ('V') or stored procedures ('P'). The
-- database is named in the statement, so it reads the database whatever
-- the connection is in. Without the system objects, the objects the server
-- marks as its own (a negative status, or 536870912) are left out.
-- @param id:db      the database
-- @param text:xtype the object letter
-- @statement all
select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from {{id:db}}.dbo.sysobjects as sysobjects,{{id:db}}.dbo.sysusers as sysusers where sysobjects.uid = sysusers.uid and xtype = {{text:xtype}} order by 2,3
-- @statement no_system
select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from {{id:db}}.dbo.sysobjects as sysobjects,{{id:db}}.dbo.sysusers as sysusers where sysobjects.uid = sysusers.uid and xtype = {{text:xtype}} and sysobjects.status >= 0 and sysobjects.status not in(536870912) order by 2,3
