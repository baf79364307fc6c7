-- The users of the server with their ids (and creation dates, written in
-- the order of the user's short date). Without the system objects the
-- users created with the database (ids below 67) are left out, except the
-- connection's own user.
-- @param text:mask  the date mask
-- @param text:uid   the connection's user, in capitals
-- @statement all
SELECT USERNAME,USER_ID,TO_CHAR(CREATED,{{text:mask}}) AS CREATED FROM SYS.ALL_USERS ORDER BY 1
-- @statement without_system
SELECT USERNAME,USER_ID,TO_CHAR(CREATED,{{text:mask}}) AS CREATED FROM SYS.ALL_USERS WHERE USER_ID >= 67 OR USERNAME = {{text:uid}} ORDER BY 1
