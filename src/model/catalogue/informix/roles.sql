-- The roles of the database the request runs in (set before it is sent):
-- one row per grant of a role, so a role comes once per grantee.
select rolename,grantee,is_grantable from sysroleauth
