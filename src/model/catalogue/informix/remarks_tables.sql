-- Which remarks tables exist in the database.

-- @statement tables
select tabname from systables where  tabname in('kvddbinf','kvdtabinf','kvdcolinf')
