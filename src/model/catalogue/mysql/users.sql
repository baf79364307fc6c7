-- The accounts with rights on one database: one row per user and host,
-- sorted so that the row kept for a user granted from several hosts is
-- always the same.
-- @param text:db  the database
select User,Host,Select_priv,Insert_priv,Update_priv,Delete_priv,Create_priv,Drop_priv,Grant_priv,References_priv,Index_priv,Alter_priv,Create_tmp_table_priv,Lock_tables_priv from mysql.db where Db = {{text:db}} order by User,Host
