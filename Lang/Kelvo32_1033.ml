; Messages of the gateway client library Kelvo32 (English)
{Main}
[__OptError]=Operation failed
[__NotConnected]=Not connected to a database yet!
[__ConnUrlNotNull]=The connection URL must not be empty!
[__PathOver]=A file path in the connection parameters lies outside the absolute path of the site's home folder!
[__NotORAiSQLPlus]=The connection URL is not Oracle iSQL*Plus
[__ConniSQLPlusErr]=Connecting to Oracle iSQL*Plus failed
[__iSQLPlusNotReady]=Oracle iSQL*Plus gateways are not supported yet.
[__HttpBusy]=An HTTP exchange is already running on this connection.
[__AnswerTooLarge]=The answer of the web server is too large.
[__RecordsetBusy]=This result is busy with another operation.
[__RecordsetNoConn]=This result is not bound to a connection.
[__RecordsetReplaced]=This result can not fetch more rows: a newer statement ran on the same connection.
[__AnswerNoHead]=The gateway answer has no result head; it is damaged or cut short.
[__AnswerBadEOF]=The gateway answer has no valid end-of-result mark (EOF).
[__AnswerBadRow]=The gateway answer ends inside a row; it is damaged or cut short.
[__AnswerBadField]=The field descriptions of the gateway answer are damaged or cut short.
