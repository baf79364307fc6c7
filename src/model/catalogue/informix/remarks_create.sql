-- Creating the remarks store: each line of "create" is one statement of
-- the list sent; "drop_*" remove one table each before the store is
-- created again.

-- @statement create
create table kvddbinf (id serial not null,dbstype integer,name char(100),remark char(1000))
alter table kvddbinf add constraint primary key (id) constraint kvddbinf_id
create unique index kvddbinf_uk on kvddbinf (dbstype,name)
create table kvdtabinf (id serial not null,dbid integer,tabtype integer,dbuser char(100),name char(255),remark char(1000))
alter table kvdtabinf add constraint primary key (id) constraint kvdtabinf_id
create index kvdtabinf_dbid on kvdtabinf (dbid)
create index kvdtabinf_name on kvdtabinf (name)
create index kvdtabinf_tabtype on kvdtabinf (tabtype)
create index kvdtabinf_dbuser on kvdtabinf (dbuser)
create unique index kvdtabinf_uk on kvdtabinf (dbid,tabtype,dbuser,name)
create table kvdcolinf (id serial not null,tabid integer,name char(255),remark char(1000))
alter table kvdcolinf add constraint primary key (id) constraint kvdcolinf_id
create index kvdcolinf_name on kvdcolinf (name)
create index kvdcolinf_tabid on kvdcolinf (tabid)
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
