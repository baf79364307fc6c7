-- The tables of the connection's database with their schemas (the owners
-- of the tree), owners, estimated rows and comments: ordinary and
-- partitioned tables ('r', 'p') and foreign tables ('f'). The system tables
-- are those of pg_catalog and information_schema.
-- @statement tables
select c.oid as id,n.nspname as owner,c.relname as name,pg_get_userbyid(c.relowner) as rolname,c.relkind as kind,c.reltuples::bigint as rows,obj_description(c.oid,'pg_class') as remarks from pg_class as c join pg_namespace as n on n.oid = c.relnamespace where c.relkind in ('r','p','f') and n.nspname not in ('pg_catalog','information_schema') and n.nspname not like 'pg\_toast%' and n.nspname not like 'pg\_temp\_%' and not c.relispartition order by n.nspname,c.relname
-- @statement system_tables
select c.oid as id,n.nspname as owner,c.relname as name,pg_get_userbyid(c.relowner) as rolname,c.relkind as kind,c.reltuples::bigint as rows,obj_description(c.oid,'pg_class') as remarks from pg_class as c join pg_namespace as n on n.oid = c.relnamespace where c.relkind in ('r','v') and n.nspname in ('pg_catalog','information_schema') order by n.nspname,c.relname
-- @statement one
-- One table or view by its schema and name (a new or renamed object).
-- @param text:owner  the schema
-- @param text:name   the table
select c.oid as id,n.nspname as owner,c.relname as name,pg_get_userbyid(c.relowner) as rolname,c.relkind as kind,c.reltuples::bigint as rows,obj_description(c.oid,'pg_class') as remarks from pg_class as c join pg_namespace as n on n.oid = c.relnamespace where n.nspname = {{text:owner}} and c.relname = {{text:name}} and c.relkind in ('r','p','f','v','m')
