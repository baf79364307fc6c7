-- The primary key, unique and check constraints of a table: one row per
-- column in key order (a check constraint's row carries its expression
-- and no column), with the constraint's full definition as ALTER TABLE
-- ADD CONSTRAINT takes it.
-- @param text:owner  the schema
-- @param text:table  the table
select k.conname as name,k.contype as type,k.ord as colno,a.attname as colname,pg_get_constraintdef(k.oid,true) as definition,k.condeferrable as deferrable,k.condeferred as deferred from (select co.oid,co.conname,co.contype,co.conrelid,co.condeferrable,co.condeferred,u.attnum,u.ord from pg_constraint as co join pg_class as c on c.oid = co.conrelid join pg_namespace as n on n.oid = c.relnamespace left join lateral unnest(co.conkey) with ordinality as u(attnum,ord) on co.contype in ('p','u') where n.nspname = {{text:owner}} and c.relname = {{text:table}} and co.contype in ('p','u','c')) as k left join pg_attribute as a on a.attrelid = k.conrelid and a.attnum = k.attnum order by case k.contype when 'p' then 0 when 'u' then 1 else 2 end,k.conname,k.ord
