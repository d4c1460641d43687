/*
  Tolvane: upgrade of a database of version 6.0.1 or older, run after a restore of a backup
  that has no country table yet. No database of that age was ever made by this program, so
  there is nothing to change; the script stays so that the restore runs every step.
*/

COMMIT;
