-- Functions ('f') and procedures ('p') of the connection's database; the
-- name with its argument types tells overloads apart (a function's identity
-- in DROP FUNCTION). Aggregates and window functions have no definition
-- text. Without the system objects pg_catalog and information_schema are
-- left out.
-- @statement all
select p.oid as id,n.nspname as owner,p.proname as name,pg_get_function_identity_arguments(p.oid) as arguments,p.prokind as kind,l.lanname as language,pg_get_function_result(p.oid) as result,pg_get_userbyid(p.proowner) as rolname,obj_description(p.oid,'pg_proc') as remarks from pg_proc as p join pg_namespace as n on n.oid = p.pronamespace join pg_language as l on l.oid = p.prolang order by n.nspname,p.proname,4
-- @statement no_system
select p.oid as id,n.nspname as owner,p.proname as name,pg_get_function_identity_arguments(p.oid) as arguments,p.prokind as kind,l.lanname as language,pg_get_function_result(p.oid) as result,pg_get_userbyid(p.proowner) as rolname,obj_description(p.oid,'pg_proc') as remarks from pg_proc as p join pg_namespace as n on n.oid = p.pronamespace join pg_language as l on l.oid = p.prolang where n.nspname not in ('pg_catalog','information_schema') and n.nspname not like 'pg\_temp\_%' order by n.nspname,p.proname,4
-- @statement definition
-- The CREATE OR REPLACE text of one function or procedure, by its id.
-- @param int:id  the function's oid
select pg_get_functiondef(p.oid) as definition from pg_proc as p where p.oid = {{int:id}} and p.prokind in ('f','p')
