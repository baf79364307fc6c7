-- Which remarks tables exist: user tables of the remarks owner with the
-- names they are created with (letter case counts in a case-sensitive
-- database, so they are looked up as created).
--
-- @param text:owner the owner of the remarks tables

-- @statement tables
select sysobjects.name from sysobjects where xtype = 'U' and uid =(select uid from sysusers where name = {{text:owner}}) and name in('kvddbinf','kvdtabinf','kvdcolinf')
