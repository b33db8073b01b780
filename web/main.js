// The page's entry: wires the join form, the log, the roster and the board.
document.getElementById("nickname").select();
