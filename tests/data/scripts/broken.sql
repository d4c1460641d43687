-- A script whose second statement fails: the first must not stay.
INSERT INTO DBFOUTEN (FOUTID, FOUTTEKST) VALUES ('KAPOT1', 'eerste');
INSERT INTO TABEL_DIE_NIET_BESTAAT VALUES (1);
COMMIT;
