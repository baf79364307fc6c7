-- The databases a login may connect to (templates and databases closed
-- to connections left out), with their owners and comments.
select d.datname as name,pg_get_userbyid(d.datdba) as owner,pg_encoding_to_char(d.encoding) as encoding,d.datcollate as collation,shobj_description(d.oid,'pg_database') as remarks from pg_database as d where d.datallowconn and not d.datistemplate order by d.datname
