-- Creating and removing objects. The database statements are sent in
-- master; the others in the database of the object (the request names it),
-- so that a name also used in another database never reaches that one.
-- The reads find a new or saved object in the catalogue, in the same
-- request as the script that made it.
-- @param id:db      the database
-- @param text:xtype the object letter: U table, V view, P procedure
-- @param text:user  the owner
-- @param text:name  the object's name
-- @param int:id     the table's id
-- @param text:trig  the trigger's name

-- @statement create_database
CREATE DATABASE {{id:db}}
-- @statement drop_database
DROP DATABASE {{id:db}}

-- The new table, view or procedure (the database is named in the statement).
-- @statement new_object
select sysobjects.id,sysusers.name as username,sysobjects.name,crdate,refdate from {{id:db}}.dbo.sysobjects as sysobjects,{{id:db}}.dbo.sysusers as sysusers where sysobjects.uid = sysusers.uid and xtype = {{text:xtype}} and sysusers.name = {{text:user}} and sysobjects.name = {{text:name}}

-- A view or procedure made again from its saved text: its new id.
-- @statement saved_object
select id from sysobjects where uid = (select uid from sysusers where name = {{text:user}}) and name = {{text:name}} and xtype = {{text:xtype}}

-- The new trigger of a table.
-- @statement new_trigger
select name,sysobjects.id,uid,sysobjects.status,crdate,refdate,text from sysobjects,syscomments where sysobjects.id = syscomments.id and xtype = 'TR' and parent_obj = {{int:id}} and name = {{text:trig}}
