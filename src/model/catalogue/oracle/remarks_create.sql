-- Creating the remarks store: each line of "create" is one statement of
-- the list sent; "drop_*" remove one table (and its id sequence) each
-- before the store is created again. The tables are written under their
-- owner; the id sequences belong to the user that creates the store, who
-- is also the one that fills it.
--
-- @param id:owner the owner of the remarks tables

-- @statement create
create table {{id:owner}}.kvddbinf (id integer not null,dbid integer,dbstype integer,name varchar2(100),remark varchar2(2000))
alter table {{id:owner}}.kvddbinf add constraint kvddbinf_id primary key (id)
create unique index kvddbinf_uk on {{id:owner}}.kvddbinf (dbstype,name)
create table {{id:owner}}.kvdtabinf (id integer not null,dbid integer,tabtype integer,dbuser varchar2(100),name varchar2(255),remark varchar2(2000))
alter table {{id:owner}}.kvdtabinf add constraint kvdtabinf_id primary key (id)
create index kvdtabinf_dbid on {{id:owner}}.kvdtabinf (dbid)
create index kvdtabinf_name on {{id:owner}}.kvdtabinf (name)
create index kvdtabinf_tabtype on {{id:owner}}.kvdtabinf (tabtype)
create index kvdtabinf_dbuser on {{id:owner}}.kvdtabinf (dbuser)
create unique index kvdtabinf_uk on {{id:owner}}.kvdtabinf (dbid,tabtype,dbuser,name)
create table {{id:owner}}.kvdcolinf (id integer not null,tabid integer,name varchar2(255),remark varchar2(2000))
alter table {{id:owner}}.kvdcolinf add constraint kvdcolinf_id primary key (id)
create index kvdcolinf_name on {{id:owner}}.kvdcolinf (name)
create index kvdcolinf_tabid on {{id:owner}}.kvdcolinf (tabid)
create unique index kvdcolinf_uk on {{id:owner}}.kvdcolinf (tabid,name)
create sequence kvddbinf_seqid increment by 1  start  with  1 maxvalue  999999  cycle  nocache
create sequence kvdtabinf_seqid increment by 1  start  with  1 maxvalue  9999999  cycle  nocache
create sequence kvdcolinf_seqid increment by 1  start  with  1 maxvalue  99999999  cycle  nocache
grant select on {{id:owner}}.kvddbinf to public
grant select on {{id:owner}}.kvdtabinf to public
grant select on {{id:owner}}.kvdcolinf to public

-- @statement drop_db
drop table {{id:owner}}.kvddbinf
-- @statement drop_tab
drop table {{id:owner}}.kvdtabinf
-- @statement drop_col
drop table {{id:owner}}.kvdcolinf
-- @statement drop_db_seq
drop sequence kvddbinf_seqid
-- @statement drop_tab_seq
drop sequence kvdtabinf_seqid
-- @statement drop_col_seq
drop sequence kvdcolinf_seqid
