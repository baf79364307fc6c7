-- The triggers of a table with their text. A text longer than 4,000
-- characters is kept in several syscomments rows: they come in order and
-- the reader joins the rows of one trigger.
-- @param id:db   the database
-- @param int:id  the table's id
select sysobjects.name,sysobjects.id,sysobjects.uid,sysobjects.status,sysobjects.crdate,sysobjects.refdate,syscomments.text from {{id:db}}.dbo.sysobjects as sysobjects,{{id:db}}.dbo.syscomments as syscomments where sysobjects.id = syscomments.id and sysobjects.xtype = 'TR' and sysobjects.parent_obj = {{int:id}} order by sysobjects.name,sysobjects.id,syscomments.colid
