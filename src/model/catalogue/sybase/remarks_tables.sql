-- Which remarks tables exist: user tables of the connecting user (the
-- tables are created without an owner, so they belong to that user).

-- @statement tables
select name from sysobjects where type = 'U' and uid = user_id() and name in('kvddbinf','kvdtabinf','kvdcolinf')
