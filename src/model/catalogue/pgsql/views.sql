-- The views and materialized views ('v', 'm') of the connection's
-- database, with their definitions (as the server writes them back) and
-- whether rows may be inserted, updated and deleted through them.
-- @statement views
select c.oid as id,n.nspname as owner,c.relname as name,pg_get_userbyid(c.relowner) as rolname,c.relkind as kind,pg_get_viewdef(c.oid,true) as definition,pg_relation_is_updatable(c.oid::regclass,false) & 28 = 28 as updatable,obj_description(c.oid,'pg_class') as remarks from pg_class as c join pg_namespace as n on n.oid = c.relnamespace where c.relkind in ('v','m') and n.nspname not in ('pg_catalog','information_schema') and n.nspname not like 'pg\_temp\_%' order by n.nspname,c.relname
-- @statement definition
-- The definition of one view, as CREATE VIEW would take it.
-- @param text:owner  the schema
-- @param text:name   the view
select pg_get_viewdef(c.oid,true) as definition from pg_class as c join pg_namespace as n on n.oid = c.relnamespace where n.nspname = {{text:owner}} and c.relname = {{text:name}} and c.relkind in ('v','m')
