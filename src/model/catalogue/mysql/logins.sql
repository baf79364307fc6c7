-- The accounts of the server: one row per user and host, sorted so that
-- the row kept for a user defined for several hosts is always the same.
-- Only the columns a login record keeps: the password and authentication
-- columns never travel through the gateway.
select User,Host,Select_priv,Insert_priv,Update_priv,Delete_priv,Create_priv,Drop_priv,Grant_priv,References_priv,Index_priv,Alter_priv,Create_tmp_table_priv,Lock_tables_priv,Reload_priv,Shutdown_priv,Process_priv,File_priv,Show_db_priv,Super_priv,Execute_priv,Repl_slave_priv,Repl_client_priv,max_questions,max_updates,max_connections from mysql.user order by User,Host
