-- The schemas of the connection's database, which stand as the owners of
-- its objects. Without the system objects the server's own schemas
-- (pg_catalog, information_schema, pg_toast and the temporary ones) are left
-- out.
-- @statement all
select n.nspname as name,pg_get_userbyid(n.nspowner) as owner,obj_description(n.oid,'pg_namespace') as remarks from pg_namespace as n order by n.nspname
-- @statement no_system
select n.nspname as name,pg_get_userbyid(n.nspowner) as owner,obj_description(n.oid,'pg_namespace') as remarks from pg_namespace as n where n.nspname not in ('pg_catalog','information_schema') and n.nspname not like 'pg\_toast%' and n.nspname not like 'pg\_temp\_%' order by n.nspname
