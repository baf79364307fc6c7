-- The defaults of the database the request runs in (set before it is
-- sent), with their owners and texts; the stand-alone defaults only, not
-- the default constraints of table columns.
select sysobjects.id,sysusers.name dbuser,sysobjects.name defaname,syscomments.text,crdate,refdate from sysobjects,sysusers,syscomments where sysobjects.uid = sysusers.uid and sysobjects.id = syscomments.id and xtype in('D') and parent_obj = 0 order by 2,3
