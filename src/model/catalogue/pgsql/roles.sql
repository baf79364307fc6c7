-- The roles of the server. Those that may log in are its logins; the rest
-- are groups. A role's memberships come as one text ("a,b"). The password
-- never travels: pg_roles shows it masked, and it is not read.
-- @statement logins
select r.oid as id,r.rolname as name,r.rolsuper as superuser,r.rolcreatedb as createdb,r.rolcreaterole as createrole,r.rolinherit as inherit,r.rolreplication as replication,r.rolbypassrls as bypassrls,r.rolconnlimit as connlimit,r.rolvaliduntil as validuntil,(select string_agg(g.rolname,',' order by g.rolname) from pg_auth_members as m join pg_roles as g on g.oid = m.roleid where m.member = r.oid) as memberof,shobj_description(r.oid,'pg_authid') as remarks from pg_roles as r where r.rolcanlogin order by r.rolname
-- @statement groups
select r.oid as id,r.rolname as name,r.rolsuper as superuser,r.rolcreatedb as createdb,r.rolcreaterole as createrole,r.rolinherit as inherit,r.rolreplication as replication,r.rolbypassrls as bypassrls,r.rolconnlimit as connlimit,r.rolvaliduntil as validuntil,(select string_agg(g.rolname,',' order by g.rolname) from pg_auth_members as m join pg_roles as g on g.oid = m.roleid where m.member = r.oid) as memberof,shobj_description(r.oid,'pg_authid') as remarks from pg_roles as r where not r.rolcanlogin and r.rolname not like 'pg\_%' order by r.rolname
-- @statement database_users
-- The roles that may connect to a database (its owner, and those granted
-- CONNECT directly or through PUBLIC), with their rights on it.
-- @param text:db  the database
select r.rolname as name,has_database_privilege(r.oid,d.oid,'CONNECT') as canconnect,has_database_privilege(r.oid,d.oid,'CREATE') as cancreate,has_database_privilege(r.oid,d.oid,'TEMPORARY') as cantemp,r.oid = d.datdba as isowner from pg_roles as r cross join pg_database as d where d.datname = {{text:db}} and r.rolcanlogin and has_database_privilege(r.oid,d.oid,'CONNECT') order by r.rolname
