/*
  Tolvane: the postcode table. Runs at start-up while Basis/PostcodeLaden is on, and switches it
  off at the end, so the table is loaded once.
*/

UPDATE INSTELLINGEN SET WAARDE = '0'
 WHERE UPPER(CATEGORIE) || '/' || UPPER(VELD) = 'BASIS/POSTCODELADEN';

COMMIT;
