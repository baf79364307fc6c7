-- Creating the remarks store: each line of "create" is one statement of
-- the list sent, each table with its keys; "drop_*" remove one table each
-- before the store is created again.

-- @statement create
create table kvddbinf(id int not null auto_increment ,dbstype int,name varchar(100),remark text, primary key (id),index (dbstype),index (name),unique index (dbstype,name))
create table kvdtabinf(id int not null auto_increment ,dbid int,tabtype int,dbuser varchar(100),name varchar(255),remark text, primary key (id),index (dbid),index (name),index (tabtype),index (dbuser),unique index (dbid,tabtype,dbuser,name))
create table kvdcolinf(id int not null auto_increment,tabid int,name varchar(255),remark text,primary key (id),index (name),index (tabid),unique index (tabid,name))

-- @statement drop_db
drop table kvddbinf
-- @statement drop_tab
drop table kvdtabinf
-- @statement drop_col
drop table kvdcolinf
