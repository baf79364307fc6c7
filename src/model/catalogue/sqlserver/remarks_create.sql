-- Creating the remarks store: one statement per line of "create", sent
-- joined (each followed by CR LF) as one statement; "drop_*" remove one
-- table each before the store is created again. Every table is written
-- under its owner, so that the indexes and grants find the tables created.
--
-- @param id:owner the owner of the remarks tables

-- @statement create
create table {{id:owner}}.kvddbinf ([id] int identity (1,1) not null,dbstype int,name varchar(100),remark varchar(2000))
alter table {{id:owner}}.kvddbinf add constraint kvddbinf_pk_id primary key clustered ([id])
create unique index kvddbinf_uk on {{id:owner}}.kvddbinf (dbstype,name)
create table {{id:owner}}.kvdtabinf ([id] int identity (1,1) not null,dbid int,tabtype int,dbuser varchar(100),name varchar(255),remark varchar(2000))
alter table {{id:owner}}.kvdtabinf add constraint kvdtabinf_pk_id primary key nonclustered ([id])
create index kvdtabinf_dbid on {{id:owner}}.kvdtabinf (dbid)
create clustered index kvdtabinf_name on {{id:owner}}.kvdtabinf (name)
create index kvdtabinf_tabtype on {{id:owner}}.kvdtabinf (tabtype)
create index kvdtabinf_dbuser on {{id:owner}}.kvdtabinf (dbuser)
create unique index kvdtabinf_uk on {{id:owner}}.kvdtabinf (dbid,name,tabtype,dbuser)
create table {{id:owner}}.kvdcolinf ([id] int identity (1,1) not null,tabid int,name varchar(255),remark varchar(2000))
alter table {{id:owner}}.kvdcolinf add constraint kvdcolinf_pk_id primary key nonclustered ([id])
create index kvdcolinf_name on {{id:owner}}.kvdcolinf (name)
create clustered index kvdcolinf_tabid on {{id:owner}}.kvdcolinf (tabid)
create unique index kvdcolinf_uk on {{id:owner}}.kvdcolinf (tabid,name)
grant select on {{id:owner}}.kvddbinf to public
grant select on {{id:owner}}.kvdtabinf to public
grant select on {{id:owner}}.kvdcolinf to public

-- @statement drop_db
drop table {{id:owner}}.kvddbinf
-- @statement drop_tab
drop table {{id:owner}}.kvdtabinf
-- @statement drop_col
drop table {{id:owner}}.kvdcolinf
