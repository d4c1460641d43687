/*
  Tolvane: upgrade of a database older than 7.0, run after a restore of a backup that has no
  country table yet. No database of that age was ever made by this program, so there is
  nothing to change; the script stays so that the restore runs every step.
*/

COMMIT;
