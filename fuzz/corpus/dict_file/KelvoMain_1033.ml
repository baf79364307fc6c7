; Messages of the object model library KelvoMain (English)
{Main}
[_OK]=Done
[_Remark]=Remark
[_Version]=Version
[_Canceled]=Cancelled!
[_ConnTo]=Connecting to
[_ChkSrvScriptVersion]=Checking the version of the server-side script
[_ChkIEIsOfflineBrowser]=Please check that the browser is not set to work offline
[_SrvScriptNeedUpg]=The server-side script needs to be upgraded
[_HandKeyErr]=The handshake does not match: it must equal the HAND_KEY constant of the web site's server-side script.
[_ConnFailTomore]=Too many failed attempts to connect to the database
[_DBConnExist]=The database connection already exists!
[_KelvoConnExist]=The database connection already exists
[_DBConnNotFound]=The database connection does not exist
[_GroupNameExist]=The group name already exists.
[_GroupNotFound]=The group does not exist
[_TheDCUsedInOtherWindow]=This connection is in use in another window
[_TableNotFound]=The table to browse cannot be found
[_KelvoSrvNotLinked]=Not linked to the Kelvo coordinator
[_LoadConnItemsFail]=Loading the database driver definitions failed
[_LoadWebDCItemsFail]=Loading the Kelvo connection definitions failed
[_OpenKelvoFileErr]=Error opening the connection file
[_SaveKelvoFileErr]=Error saving the connection file
[_KelvoFileNotSaved]=The connection file could not be read; not saved, so as not to overwrite it
[_KelvoFileReplaced]=The connection file was replaced; not saved, so as not to overwrite it
[__NotAvailable]=This operation is not available in this version
