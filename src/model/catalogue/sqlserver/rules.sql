-- The rules of the database the request runs in (set before it is sent),
-- with their owners and texts; the rules bound to no table only.
select sysobjects.id,sysusers.name dbuser,sysobjects.name rulename,syscomments.text,crdate,refdate from sysobjects,sysusers,syscomments where sysobjects.uid = sysusers.uid and sysobjects.id = syscomments.id and xtype in('R') and parent_obj = 0 order by 2,3
