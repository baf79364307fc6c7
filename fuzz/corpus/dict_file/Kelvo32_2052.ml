; 网关客户端库 Kelvo32 的消息（简体中文）
{Main}
[__OptError]=操作错误
[__NotConnected]=还没有连接数据库！
[__ConnUrlNotNull]=连接的URL不可为空！
[__PathOver]=连接参数中指定的文件路径在站点的主目录的绝对路径之外！
[__NotORAiSQLPlus]=连接的URL不是 Oracle iSQL*Plus
[__ConniSQLPlusErr]=连接 Oracle iSQL*Plus 失败
[__iSQLPlusNotReady]=暂不支持 Oracle iSQL*Plus 网关。
[__HttpBusy]=此连接上已有一个 HTTP 请求正在进行。
[__AnswerTooLarge]=Web 服务器的应答太大。
[__RecordsetBusy]=此结果正忙于另一个操作。
[__RecordsetNoConn]=此结果没有绑定到连接。
[__RecordsetReplaced]=此结果不能再取更多的行：同一连接上已经执行了更新的语句。
[__AnswerNoHead]=网关应答没有结果头，应答已损坏或被截断。
[__AnswerBadEOF]=网关应答没有有效的结果结束标记（EOF）。
[__AnswerBadRow]=网关应答在某一行的中间结束，应答已损坏或被截断。
[__AnswerBadField]=网关应答的字段描述已损坏或被截断。
