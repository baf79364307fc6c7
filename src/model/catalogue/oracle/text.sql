-- The definition text of a view. Sent as a vertical read.
-- @param text:owner  the owner
-- @param text:name   the view
SELECT TEXT FROM SYS.ALL_VIEWS WHERE OWNER = {{text:owner}} AND VIEW_NAME = {{text:name}}
