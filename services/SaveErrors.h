#pragma once

// The numbers the user reads after "ERREUR N° ": zero is success, every kind
// of failure has a number of its own so that a user can tell them apart.
namespace Save
{

enum Error : int {
    NoError = 0,
    SourceUnreadable = 1, // the file to copy cannot be opened or read
    NoDestination = 2,    // no destination file named
    DestinationFolderMissing = 3,
    DestinationIsFolder = 4,
    DestinationNotWritable = 5, // no new file can be created in the destination folder
    WriteFailed = 6,            // writing or flushing the copy failed (disk full...)
    ReplaceFailed = 7,          // the finished copy could not take the destination's place
    ReplaceDeclined = 8,        // the user chose not to replace the existing file
    CopyCancelled = 9,          // the user stopped the copy
    SameFile = 10,              // source and destination are the same file
    // 11 was a backup refused because pending settings could not be stored; the
    // file on disk is now copied all the same.
    CatalogueBusy = 12, // the catalogue could not be held still, or another program is writing to it
    NotACatalogue = 13, // the chosen file is not a film list of this program
    CatalogueNotClosed = 14,
    RestoredListUnreadable = 15, // the restored list could not be opened; the previous one is back
    ServerUnavailable = 16,      // the list on the server could not be read or replaced; it is as it was
    AccessNotConverted = 17      // the chosen file is in the Access format and could not be converted
};

} // namespace Save
