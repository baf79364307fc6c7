-- Which remarks tables exist under the remarks owner (in upper case, as
-- Oracle keeps names that were written unquoted).
--
-- @param text:owner the owner of the remarks tables, in upper case

-- @statement tables
select owner||'.'||table_name as tab_name from sys.all_tables where owner in({{text:owner}}) and table_name in('KVDDBINF','KVDTABINF','KVDCOLINF') order by owner,table_name
