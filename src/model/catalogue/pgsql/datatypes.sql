-- The data types of the connection's database: base, domain, enum, range
-- and composite types that CREATE TABLE may name (array types and the
-- row types of tables left out), with the base type of a domain, the
-- labels of an enum ("a,b") and a user type's schema.
-- @statement all
select t.oid as id,n.nspname as owner,t.typname as name,format_type(t.oid,null) as sqlname,t.typtype as kind,t.typcategory as category,t.typlen as length,format_type(t.typbasetype,t.typtypmod) as basetype,t.typnotnull as notnull,(select string_agg(e.enumlabel,',' order by e.enumsortorder) from pg_enum as e where e.enumtypid = t.oid) as labels,obj_description(t.oid,'pg_type') as remarks from pg_type as t join pg_namespace as n on n.oid = t.typnamespace where t.typelem = 0 and t.typtype in ('b','d','e','r','m') and t.typname not like 'pg\_%' and t.typisdefined order by n.nspname <> 'pg_catalog',n.nspname,t.typname
-- @statement user_types
select t.oid as id,n.nspname as owner,t.typname as name,format_type(t.oid,null) as sqlname,t.typtype as kind,t.typcategory as category,t.typlen as length,format_type(t.typbasetype,t.typtypmod) as basetype,t.typnotnull as notnull,(select string_agg(e.enumlabel,',' order by e.enumsortorder) from pg_enum as e where e.enumtypid = t.oid) as labels,obj_description(t.oid,'pg_type') as remarks from pg_type as t join pg_namespace as n on n.oid = t.typnamespace left join pg_class as c on c.oid = t.typrelid where n.nspname not in ('pg_catalog','information_schema') and (t.typrelid = 0 or c.relkind = 'c') and t.typelem = 0 and t.typisdefined order by n.nspname,t.typname
