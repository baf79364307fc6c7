-- The columns of a table or view in their order: the type as CREATE TABLE
-- writes it, the base type's name and typmod (a domain's base type), the
-- default, identity ('a' always, 'd' by default) and generated ('s')
-- columns, the collation where it is not the default, and the comment.
-- @param text:owner  the schema
-- @param text:table  the table
select a.attnum as colid,a.attname as name,format_type(a.atttypid,a.atttypmod) as typename,coalesce(bt.typname,t.typname) as basetype,case when t.typtype = 'd' then t.typtypmod else a.atttypmod end as typmod,not a.attnotnull as nullable,pg_get_expr(d.adbin,d.adrelid) as defaultvalue,a.attidentity as identity,a.attgenerated as generated,co.collname as collation,col_description(a.attrelid,a.attnum) as remarks from pg_attribute as a join pg_class as c on c.oid = a.attrelid join pg_namespace as n on n.oid = c.relnamespace join pg_type as t on t.oid = a.atttypid left join pg_type as bt on t.typtype = 'd' and bt.oid = t.typbasetype left join pg_attrdef as d on d.adrelid = a.attrelid and d.adnum = a.attnum left join pg_collation as co on co.oid = a.attcollation and co.collname <> 'default' where n.nspname = {{text:owner}} and c.relname = {{text:table}} and a.attnum > 0 and not a.attisdropped order by a.attnum
