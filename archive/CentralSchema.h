#pragma once
// The central archive's layout: its tables, the roles' grants and the functions through which a
// desk writes. The centre trusts no desk: a desk's login may read, but it writes only by calling
// the functions made here, which run as the layout's owner and check everything they keep:
//
// - a desk is an archive identity (made at random with the desk's archive) bound to one name and
//   one login; the first push of a new identity under a free name binds both to the login that
//   pushed it (noted in centre_events), and an administrator may bind, move or retire a desk;
// - a push must continue the chain the centre holds of that identity: each link's number is the
//   next one and its digest is recomputed here from the link's bytes and the digest before it;
//   anything else is refused whole, with the reason;
// - nothing a desk calls updates or deletes a row, or writes a row of another desk.
//
// Errors the functions raise carry codes of their own (SQLSTATE class "OS"), named below.

#include <QString>

namespace ostra::central {

// The layout's version, kept in ostra12_layout.
constexpr int kSchemaVersion = 4;

// The SQL that makes the layout, or brings an older one up to this one, in one transaction.
QString schemaScript();

// The codes the centre's functions raise.
inline constexpr char kNameTaken[] = "OS001";      // the name is bound to another archive
inline constexpr char kArchiveRenamed[] = "OS002"; // the archive feeds under another name
inline constexpr char kOtherLogin[] = "OS003";     // the desk is bound to another login
inline constexpr char kRetired[] = "OS004";        // the desk was retired
inline constexpr char kNotNext[] = "OS005";        // the links do not continue the chain
inline constexpr char kDigestWrong[] = "OS006";    // a link's digest is not its bytes'
inline constexpr char kNotADesk[] = "OS007";       // the login is not a desk's
inline constexpr char kBadIdentity[] = "OS010";    // not an archive identity, or a bad name

} // namespace ostra::central
