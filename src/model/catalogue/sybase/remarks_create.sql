-- Creating the remarks store: one statement per line of "create", sent
-- joined (each followed by CR LF) as one statement; "drop_*" remove one
-- table each before the store is created again.

-- @statement create
create table kvddbinf (id int identity (1,1) not null,dbstype int,name varchar(100),remark varchar(2000))
alter table kvddbinf add constraint kvddbinf_pk_id primary key clustered (id)
create unique index kvddbinf_uk on kvddbinf (dbstype,name)
create table kvdtabinf (id int identity (1,1) not null,dbid int,tabtype int,dbuser varchar(100),name varchar(255),remark varchar(2000))
alter table kvdtabinf add constraint kvdtabinf_pk_id primary key nonclustered (id)
create index kvdtabinf_dbid on kvdtabinf (dbid)
create clustered index kvdtabinf_name on kvdtabinf (name)
create index kvdtabinf_tabtype on kvdtabinf (tabtype)
create index kvdtabinf_dbuser on kvdtabinf (dbuser)
create unique index kvdtabinf_uk on kvdtabinf (dbid,name,tabtype,dbuser)
create table kvdcolinf (id int identity (1,1) not null,tabid int,name varchar(255),remark varchar(2000))
alter table kvdcolinf add constraint kvdcolinf_pk_id primary key nonclustered (id)
create index kvdcolinf_name on kvdcolinf (name)
create clustered index kvdcolinf_tabid on kvdcolinf (tabid)
create unique index kvdcolinf_uk on kvdcolinf (tabid,name)
grant select on kvddbinf to public
grant select on kvdtabinf to public
grant select on kvdcolinf to public

-- @statement drop_db
drop table kvddbinf
-- @statement drop_tab
drop table kvdtabinf
-- @statement drop_col
drop table kvdcolinf
