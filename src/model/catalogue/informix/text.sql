-- Definition texts, kept in pieces numbered by seqno. Sent as vertical
-- reads: the gateway joins the pieces into one value.
-- @param int:id  the procedure's procid (proc) or the view's tabid (view)
-- @statement proc
select seqno,data from informix.sysprocbody where procid = {{int:id}} and datakey = 'T' order by seqno
-- @statement view
select seqno,viewtext from informix.sysviews where tabid = {{int:id}} order by seqno
