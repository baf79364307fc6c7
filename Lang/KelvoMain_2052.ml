; 对象模型库 KelvoMain 的消息（简体中文）
{Main}
[_OK]=成功
[_Remark]=备注
[_Version]=版本
[_Canceled]=被取消!
[_ConnTo]=连接到
[_ChkSrvScriptVersion]=检查服务器端脚本的版本
[_ChkIEIsOfflineBrowser]=请检查浏览器是否被设为脱机浏览
[_SrvScriptNeedUpg]=服务器端脚本的版本需要升级
[_HandKeyErr]=握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。
[_ConnFailTomore]=连接数据库失败的次数太多
[_DBConnExist]=数据库连接已存在！
[_KelvoConnExist]=数据库连接已存在
[_DBConnNotFound]=数据库连接不存在
[_GroupNameExist]=组名已存在。
[_GroupNotFound]=组不存在
[_TheDCUsedInOtherWindow]=该连接正在被另一个窗口使用
[_TableNotFound]=找不到要浏览的表
[_KelvoSrvNotLinked]=没有连接到Kelvo服务器
[_LoadConnItemsFail]=导入数据库驱动程序定义失败
[_LoadWebDCItemsFail]=导入Kelvo连接定义失败
[_OpenKelvoFileErr]=打开KelvoFile错误
[_SaveKelvoFileErr]=保存KelvoFile错误
[_KelvoFileNotSaved]=连接定义文件读取失败，为免覆盖，不保存
[_KelvoFileReplaced]=连接定义文件已被替换，为免覆盖，不保存
[__NotAvailable]=此版本中还不能进行此操作
