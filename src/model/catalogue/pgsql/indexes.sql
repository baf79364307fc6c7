-- The indexes of a table: one row per key column in order (an expression
-- in place of a column comes as its text), descending columns marked, the
-- access method, a partial index's predicate, and the whole CREATE INDEX
-- statement as the server writes it back.
-- @param text:owner  the schema
-- @param text:table  the table
select i.relname as name,x.indisprimary as isprimary,x.indisunique as isunique,x.indisclustered as isclustered,am.amname as method,k.ord as colno,coalesce(a.attname,pg_get_indexdef(x.indexrelid,k.ord::int,true)) as colname,(x.indoption[k.ord - 1] & 1) = 1 as descending,pg_get_expr(x.indpred,x.indrelid,true) as predicate,pg_get_indexdef(x.indexrelid) as definition from pg_index as x join pg_class as i on i.oid = x.indexrelid join pg_class as t on t.oid = x.indrelid join pg_namespace as n on n.oid = t.relnamespace join pg_am as am on am.oid = i.relam cross join lateral unnest(x.indkey) with ordinality as k(attnum,ord) left join pg_attribute as a on a.attrelid = x.indrelid and a.attnum = k.attnum and k.attnum > 0 where n.nspname = {{text:owner}} and t.relname = {{text:table}} and k.ord <= x.indnkeyatts order by x.indisprimary desc,i.relname,k.ord
