-- The triggers of a table (not those the server makes for foreign keys):
-- timing and events decoded from tgtype (1 row, 2 before, 4 insert,
-- 8 delete, 16 update, 32 truncate, 64 instead of), whether it is enabled
-- ('D' disabled), the function it runs and the CREATE TRIGGER statement.
-- @param text:owner  the schema
-- @param text:table  the table
select g.tgname as name,case when g.tgtype & 2 <> 0 then 'BEFORE' when g.tgtype & 64 <> 0 then 'INSTEAD OF' else 'AFTER' end as timing,concat_ws(' OR ',case when g.tgtype & 4 <> 0 then 'INSERT' end,case when g.tgtype & 16 <> 0 then 'UPDATE' end,case when g.tgtype & 8 <> 0 then 'DELETE' end,case when g.tgtype & 32 <> 0 then 'TRUNCATE' end) as events,case when g.tgtype & 1 <> 0 then 'ROW' else 'STATEMENT' end as orientation,g.tgenabled <> 'D' as enabled,fn.nspname as funcowner,p.proname as funcname,pg_get_triggerdef(g.oid,true) as definition,obj_description(g.oid,'pg_trigger') as remarks from pg_trigger as g join pg_class as c on c.oid = g.tgrelid join pg_namespace as n on n.oid = c.relnamespace join pg_proc as p on p.oid = g.tgfoid join pg_namespace as fn on fn.oid = p.pronamespace where n.nspname = {{text:owner}} and c.relname = {{text:table}} and not g.tgisinternal order by g.tgname
