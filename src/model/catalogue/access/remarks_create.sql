-- Creating the remarks store: each line of "create" is one statement of
-- the list sent (no grants: the database file has no users of its own);
-- "drop_*" remove one table each before the store is created again.

-- @statement create
create table kvddbinf ([id] counter not null,dbstype integer,name varchar(100),remark longchar)
alter table kvddbinf add constraint primarykey primary key ([id])
create unique index kvdtabinf_uk on kvddbinf (dbstype,name)
create table kvdtabinf ([id] counter not null,dbid integer,tabtype byte,dbuser varchar(100),name varchar(255),remark longchar)
alter table kvdtabinf add constraint primarykey primary key ([id])
create index kvdtabinf_dbid on kvdtabinf (dbid)
create index kvdtabinf_name on kvdtabinf (name)
create index kvdtabinf_tabtype on kvdtabinf (tabtype)
create index kvdtabinf_dbuser on kvdtabinf (dbuser)
create unique index kvdtabinf_uk on kvdtabinf (dbid,name,tabtype,dbuser)
create table kvdcolinf ([id] counter not null,tabid integer,name varchar(255),remark longchar)
alter table kvdcolinf add constraint primarykey primary key ([id])
create index kvdcolinf_name on kvdcolinf (name)
create index kvdcolinf_tabid on kvdcolinf (tabid)
create unique index kvdcolinf_uk on kvdcolinf (tabid,name)

-- @statement drop_db
drop table kvddbinf
-- @statement drop_tab
drop table kvdtabinf
-- @statement drop_col
drop table kvdcolinf
