-- The remote and linked servers, with their option list ("status", names
-- joined by commas), collation and time-outs.
exec master.dbo.sp_helpserver
