-- The check constraints of a table with their text, read as the triggers
-- are (several rows of one long text come in order and are joined).
-- @param id:db   the database
-- @param int:id  the table's id
select sysobjects.name,sysobjects.id,sysobjects.uid,sysobjects.status,sysobjects.crdate,sysobjects.refdate,syscomments.text from {{id:db}}.dbo.sysobjects as sysobjects,{{id:db}}.dbo.syscomments as syscomments where sysobjects.id = syscomments.id and sysobjects.xtype = 'C' and sysobjects.parent_obj = {{int:id}} order by sysobjects.name,sysobjects.id,syscomments.colid
